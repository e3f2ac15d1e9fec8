#pragma once
#include <string>

namespace engine::net::detail {

/// The system's store of trusted certificates: the bundle file and the hashed folder OpenSSL
/// was built to use, or the ones SSL_CERT_FILE and SSL_CERT_DIR name.
struct CaStore {
    std::string file;
    std::string dir;
};
CaStore system_ca_store();

}  // namespace engine::net::detail
