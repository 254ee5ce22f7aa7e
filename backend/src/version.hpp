// Wayfold's version: the package and the API's description take it from here.
#pragma once

#define WAYFOLD_VERSION "0.1.0"
