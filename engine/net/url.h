#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

/// An http or https address taken apart: what a request connects to and the path it asks for.
struct Url {
    std::string scheme;  ///< "http" or "https", in lower case
    /// A host name or an IPv4 address, or an IPv6 address without its brackets.
    std::string host;
    int port = 0;      ///< the given port, else 80 (http) or 443 (https)
    std::string path;  ///< empty or beginning with "/"; never a query or a fragment

    bool tls() const { return scheme == "https"; }
    /// The Host header's value: the host (an IPv6 address in brackets), with ":port" when the
    /// port is not the scheme's own.
    std::string host_header() const;
};

/// Reads "scheme://host[:port][/path]". Anything else gives none: another scheme, user
/// names or passwords, an empty or malformed host, a port outside 1..65535, a query, a
/// fragment, blanks or control characters.
std::optional<Url> parse_url(std::string_view text);

}  // namespace engine::net
