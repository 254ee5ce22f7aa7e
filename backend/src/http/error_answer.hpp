// What a failure of the program's own work is answered with: each kind's status and detail,
// decided here alone.
#pragma once
#include "core/error_kinds.hpp"
#include "http/message.hpp"

namespace wayfold::http {

unsigned status_for(ErrorKind kind);

// The error body {"detail": ...} with the kind's status: an outside server's failure reads
// "<server> unavailable: <what failed>", or "<server> error: <status>" when only its status tells.
Response error_answer(const Error& error);

}  // namespace wayfold::http
