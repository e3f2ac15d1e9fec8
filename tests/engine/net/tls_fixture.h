#pragma once
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

/// A self-signed certificate for "localhost" and 127.0.0.1, written as PEM files: a server
/// that no system store trusts, or one a test trusts by naming the file in SSL_CERT_FILE.
struct SelfSignedCert {
    std::filesystem::path cert, key;

    bool write(const std::filesystem::path& dir) {
        cert = dir / "server.crt";
        key = dir / "server.key";
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        if (!pkey || !x) return false;
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        const char* exts[][2] = {{"subjectAltName", "DNS:localhost,IP:127.0.0.1"},
                                 {"basicConstraints", "critical,CA:TRUE"}};
        for (auto& e : exts) {
            X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
            if (!ext) return false;
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        bool ok = X509_sign(x, pkey, EVP_sha256()) > 0;
        FILE* f = std::fopen(cert.c_str(), "w");
        ok = ok && f && PEM_write_X509(f, x);
        if (f) std::fclose(f);
        f = std::fopen(key.c_str(), "w");
        ok = ok && f && PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        if (f) std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
        return ok;
    }
};
