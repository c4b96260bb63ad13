/*
 * Makes one self-signed certificate and key with the openssl command line tool and hands out
 * references to that pair. The first call of certificate(), key() or trust() runs openssl through
 * made(); later calls reuse the result. The test home must exist by then, because the PEM files
 * are written to a folder inside it.
 */
#include "support/TestCertificate.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSslConfiguration>

#include <stdexcept>

namespace kelvo::test::TestCertificate {
namespace {

struct Made
{
    QSslCertificate certificate;
    QSslKey key;
};

Made make()
{
    const QString dir = makeTempDir(QStringLiteral("tls"));
    const QString keyPath = dir + QStringLiteral("/key.pem");
    const QString certPath = dir + QStringLiteral("/cert.pem");
    QProcess openssl;
    // Puts stderr into the same stream, so the readAll() below carries openssl's own error text
    // into the exception.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Kelvo test server"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.kelvo.test")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make the test certificate: " +
                                 openssl.readAll().toStdString());
    }
    Made made;
    made.certificate = QSslCertificate(readFile(certPath), QSsl::Pem);
    made.key = QSslKey(readFile(keyPath), QSsl::Ec, QSsl::Pem);
    // readFile() returns empty bytes for a file it cannot open, so an absent PEM file also ends up
    // here as a null object.
    if (made.certificate.isNull() || made.key.isNull()) {
        throw std::runtime_error("the test certificate could not be read");
    }
    return made;
}

const Made &made()
{
    // C++ runs this initialiser once even with several threads calling. If make() throws, nothing
    // is stored and the next call tries again.
    static const Made once = make();
    return once;
}

} // namespace

const QSslCertificate &certificate()
{
    return made().certificate;
}

const QSslKey &key()
{
    return made().key;
}

void trust()
{
    // The default configuration is read, changed and written back; the lock keeps two callers from
    // overwriting each other's change.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Repeated calls leave the authority list as it is instead of adding a duplicate.
    if (configuration.caCertificates().contains(certificate())) {
        return;
    }
    configuration.addCaCertificate(certificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace kelvo::test::TestCertificate
