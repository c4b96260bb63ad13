// The Pulse network tools' readings of outside text: the IP-echo service's answer (the status
// as the first two bytes, the body after them), which passes only as an address and exactly as
// received, and a router's address text, which passes only in its one canonical private form.
#include "core/services/NetworkLiveExtras.h"
#include "core/services/NetworkSpeedTest.h"
#include "core/services/WiFiLowLatencyController.h"
#include "platform/IPv4Address.h"

#include <QHostAddress>

#include <cstring>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QByteArray all = fuzz::bytes(data, size);
    const int status = size >= 2 ? 100 + (data[0] << 8 | data[1]) % 500 : 200;
    const QByteArray body = size >= 2 ? all.mid(2) : all;

    if (const std::optional<QString> address = NetworkLiveExtras::addressFrom(status, body)) {
        KELVO_FUZZ_CHECK(status >= 200 && status <= 299);
        KELVO_FUZZ_CHECK(body.size() <= NetworkLiveExtras::kMaxBody);
        KELVO_FUZZ_CHECK(address->toUtf8() == body);
        // Qt reads an address text only up to a NUL: nothing after one would be checked.
        KELVO_FUZZ_CHECK(!address->contains(QChar(u'\0')));
        KELVO_FUZZ_CHECK(!QHostAddress(address->trimmed()).isNull());
    }

    const QString text = QString::fromUtf8(body);
    if (const std::optional<quint32> parsed = IPv4Address::parse(text)) {
        KELVO_FUZZ_CHECK(IPv4Address::text(*parsed) == text);
    }
    if (const std::optional<QString> router = WiFiLowLatencyController::privateRouter(text)) {
        KELVO_FUZZ_CHECK(*router == text);
        KELVO_FUZZ_CHECK(router->startsWith(QStringLiteral("10.")) ||
                         router->startsWith(QStringLiteral("172.")) ||
                         router->startsWith(QStringLiteral("192.168.")));
    }

    // A count of bytes and seconds from the input's first bytes.
    if (size >= 16) {
        qint64 bytes = 0;
        double seconds = 0;
        std::memcpy(&bytes, data, sizeof bytes);
        std::memcpy(&seconds, data + 8, sizeof seconds);
        const std::optional<double> mbps = NetworkSpeedTest::megabits(bytes, seconds);
        KELVO_FUZZ_CHECK(!mbps || seconds > 0);
    }
    return 0;
}
