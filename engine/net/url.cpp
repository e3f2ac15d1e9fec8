/*
 * Takes the text of an address apart and builds the Host header value from the result. parse_url
 * works from left to right on views of the caller's text (scheme, authority, host and port, then
 * path) and gives none at the first part that does not fit, so a half-filled Url never gets out.
 * The helpers judge single characters, port digits and names, and keep no state. host_header
 * relies on the form parse_url leaves behind: a lower-case scheme, an IPv6 host without brackets
 * and a port that is filled in.
 */
#include "engine/net/url.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>
#include <cstdio>

namespace engine::net {

namespace {

bool is_host_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

/// A path may hold any visible ASCII character but those that start a query or a fragment.
bool is_path_char(char c) { return c > ' ' && c < 0x7f && c != '?' && c != '#'; }

std::optional<int> parse_port(std::string_view digits) {
    // Five digits at most keep the sum below 100000, so the int cannot overflow before the range
    // check.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

/// A host name made of dot-separated labels of letters, digits, '-' and '_'.
bool valid_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (!std::all_of(host.begin(), host.end(), is_host_char)) return false;
    if (host.front() == '.') return false;
    // An empty label inside the name is refused, while one trailing dot ("host.") passes.
    return host.find("..") == std::string_view::npos;
}

}  // namespace

std::string Url::host_header() const {
    // valid_name lets no colon through, so in a parsed Url a colon means IPv6.
    const bool v6 = host.find(':') != std::string::npos;
    const int standard = tls() ? 443 : 80;
    // The longest text, ":65535", takes seven bytes with its terminator.
    char port_text[8] = "";
    if (port != standard) std::snprintf(port_text, sizeof port_text, ":%d", port);
    std::string h;
    h.reserve(host.size() + 10);
    if (v6) h.push_back('[');
    h.append(host);
    if (v6) h.push_back(']');
    h.append(port_text);
    return h;
}

std::optional<Url> parse_url(std::string_view text) {
    Url url;
    // The scheme, before "://".
    const size_t sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    for (char c : text.substr(0, sep))
        url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(sep + 3);

    // The authority, up to the path.
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    // The host: a bracketed IPv6 address, or a name or IPv4 address before an optional port.
    std::string_view port_text;
    // Tells "host:" from "host": the first has an empty port and is refused, the second gets the
    // scheme's default.
    bool has_port = false;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = std::string(authority.substr(1, close - 1));
        in6_addr probe{};
        // Only the verdict counts; the parsed bytes in `probe` are dropped.
        if (inet_pton(AF_INET6, url.host.c_str(), &probe) != 1) return std::nullopt;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port_text = after.substr(1);
            has_port = true;
        }
    } else {
        const size_t colon = authority.find(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            has_port = true;
        }
        if (!valid_name(url.host)) return std::nullopt;
    }

    // The port.
    if (has_port) {
        std::optional<int> port = parse_port(port_text);
        if (!port) return std::nullopt;
        url.port = *port;
    } else {
        url.port = url.tls() ? 443 : 80;
    }

    // The path: nothing after it.
    if (!std::all_of(path.begin(), path.end(), is_path_char)) return std::nullopt;
    url.path = std::string(path);
    return url;
}

}  // namespace engine::net
