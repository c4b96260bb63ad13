/*
 * Feeds the bytes to one of two digests, chosen once in the constructor: libcrypto's context, or
 * Qt's hash when that setup fails. Exactly one is present afterwards, and add and result pick it
 * by testing fallback.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <optional>

namespace kelvo {

struct Sha256::State
{
    EVP_MD_CTX *context = nullptr;
    // Only when libcrypto could not set up its digest.
    std::optional<QCryptographicHash> fallback;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1) {
        // Freeing a null context does nothing, so both failures share this path; the reset keeps
        // the destructor from freeing it twice.
        EVP_MD_CTX_free(m_state->context);
        m_state->context = nullptr;
        m_state->fallback.emplace(QCryptographicHash::Sha256);
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_state->context);
}

void Sha256::add(QByteArrayView bytes)
{
    if (m_state->fallback) {
        m_state->fallback->addData(bytes);
    } else {
        EVP_DigestUpdate(m_state->context, bytes.data(), size_t(bytes.size()));
    }
}

QByteArray Sha256::result()
{
    if (m_state->fallback) {
        return m_state->fallback->result();
    }
    // Sized for the largest digest libcrypto has, then cut to the 32 bytes actually written.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.truncate(int(length));
    return digest;
}

} // namespace kelvo
