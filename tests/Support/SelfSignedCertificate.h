#pragma once

// A self-signed certificate and its key, made in memory with OpenSSL for a TLS server on 127.0.0.1 in a test
// (LoopbackServer's TLS form), and written as a PEM file for a client that is to trust it.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

class SelfSignedCertificate {
public:
    // `subjectAltName` in OpenSSL's form: "IP:127.0.0.1" for the loopback address, "DNS:elsewhere.invalid"
    // for a certificate that names another host.
    explicit SelfSignedCertificate(const std::string& subjectAltName)
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        if (!m_key || !m_certificate)
            return;
        static long serial = 1;
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), serial++);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 86400);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME* name = X509_get_subject_name(m_certificate);
        std::string commonName = "loopback test " + subjectAltName;
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
            -1, -1, 0);
        X509_set_issuer_name(m_certificate, name);
        m_valid = addExtension(NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(NID_subject_alt_name, subjectAltName) && X509_sign(m_certificate, m_key, EVP_sha256()) > 0;
    }
    ~SelfSignedCertificate()
    {
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    bool isValid() const { return m_valid; }
    X509* certificate() const { return m_certificate; }
    EVP_PKEY* key() const { return m_key; }

    // The certificate alone, in PEM, as a CA file.
    bool writePem(const std::string& path) const
    {
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file)
            return false;
        bool ok = PEM_write_X509(file, m_certificate) == 1;
        return std::fclose(file) == 0 && ok;
    }

private:
    bool addExtension(int nid, const std::string& value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (!extension)
            return false;
        bool ok = X509_add_ext(m_certificate, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        return ok;
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    bool m_valid = false;
};
