#include <gtest/gtest.h>

#include "engine/net/url.h"

using engine::net::parse_url;

TEST(UrlTest, TakesSchemeHostPortAndPathApart) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* host_header;
    };
    const Case cases[] = {
        {"https://board.example.org", "https", "board.example.org", 443, "", "board.example.org"},
        {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "", "127.0.0.1:8080"},
        {"HTTPS://Board.Example.org:8443/family/", "https", "Board.Example.org", 8443, "/family/",
         "Board.Example.org:8443"},
        {"http://localhost/api/v1/session/end", "http", "localhost", 80, "/api/v1/session/end",
         "localhost"},
        {"http://[::1]:9000/x", "http", "::1", 9000, "/x", "[::1]:9000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = parse_url(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->host_header(), c.host_header);
    }
}

TEST(UrlTest, RefusesEverythingElse) {
    const char* refused[] = {
        "",
        "board.example.org",
        "ftp://board.example.org",
        "file:///etc/passwd",
        "https://",
        "https:///path",
        "https://user:secret@board.example.org",
        "https://board.example.org:0",
        "https://board.example.org:65536",
        "https://board.example.org:80x",
        "https://board.example.org:",
        "https://board.example.org/a?b=c",
        "https://board.example.org/a#top",
        "https://board example.org",
        "https://board.example.org/a b",
        "https://board.example.org/\n",
        "https://.example.org",
        "https://a..b",
        "http://[::1",
        "http://[zz::1]",
        "http://[::1]x",
        "https://board.example.org\\evil.org",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_url(text));
    }
}
