// The compiled parts of the header-only libraries, once for the whole Windows build: Boost.JSON and
// Boost.URL from their src.hpp, in place of Boost libraries cross-built for Windows.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
