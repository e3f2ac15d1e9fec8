/*
 * Picks the certificate file and folder independently: a non-empty environment variable wins,
 * otherwise OpenSSL's default path is taken, without checking that either exists.
 */
#include "engine/net/internal/tls.h"

#include <openssl/x509.h>
#include <cstdlib>

namespace engine::net::detail {

CaStore system_ca_store() {
    CaStore store;
    const char* file = std::getenv(X509_get_default_cert_file_env());
    const char* dir = std::getenv(X509_get_default_cert_dir_env());
    store.file = file && *file ? file : X509_get_default_cert_file();
    store.dir = dir && *dir ? dir : X509_get_default_cert_dir();
    return store;
}

}  // namespace engine::net::detail
