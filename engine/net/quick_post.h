#pragma once
#include <string>
#include <string_view>

#include "engine/net/url.h"

namespace engine::net {

/// How far a bounded send got.
enum class QuickPost {
    Sent,       ///< the whole request went out (its reply, if any, is never read)
    NoAddress,  ///< no numeric address to connect to
    NoConnection,
    TlsFailed,  ///< the handshake failed or the certificate is not trusted for the host
    OutOfTime,  ///< the budget ran out first
};

/// Sends one POST of a JSON body and gives up when `budget_ms` has passed, whatever step it
/// is at: for the one request a closing game still makes. It connects to `address` (a numeric
/// address looked up earlier, so no name lookup can hold it up) while `url`'s host goes into
/// the Host header and, for https, into the certificate check, which uses the system's store.
/// After sending it waits, within the budget, for the reply to begin, then closes without
/// reading it. Blocks the calling thread for at most the budget.
QuickPost post_within(const Url& url, const std::string& address, std::string_view body,
                      int budget_ms);

}  // namespace engine::net
