#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace kelvo {

// A streaming SHA-256 through OpenSSL's libcrypto, which uses the processor's SHA instructions
// where it has them (several times Qt's own digest on large downloads).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(QByteArrayView bytes);
    // The 32-byte digest of everything added; the object is spent afterwards.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kelvo
