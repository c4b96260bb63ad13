// The Wi-Fi low-latency tool's route over a fake tree written from the input ("proc/net/route",
// "proc/net/wireless", "sys/class/net/…"): a route is found only on the first wireless
// interface when it carries the default IPv4 route, and its router is a private address.
#include "core/services/WiFiLowLatencyController.h"
#include "platform/DefaultRoute.h"
#include "platform/IPv4Address.h"
#include "platform/KernelFiles.h"
#include "platform/WirelessInterface.h"

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    fuzz::writeKernelTree(data, size);
    const std::optional<WiFiLowLatencyController::Route> route = WiFiLowLatencyController::route();
    if (route) {
        KELVO_FUZZ_CHECK(WirelessInterface::first() == route->interface);
        const std::optional<DefaultRoute> primary = DefaultRoute::ipv4();
        KELVO_FUZZ_CHECK(primary && primary->interface == route->interface);
        KELVO_FUZZ_CHECK(IPv4Address::fromNetworkOrder(primary->gateway) == route->router);
        KELVO_FUZZ_CHECK(WiFiLowLatencyController::privateRouter(route->router) == route->router);
    }
    return 0;
}
