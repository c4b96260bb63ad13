#pragma once

#include "platform/LocationProvider.h"

namespace kelvo::test {

// A location service whose authorisation the test sets; it never finds a position, and with
// failRequests it says so when asked.
class FakeLocation : public LocationProvider
{
public:
    LocationAuthorization status = LocationAuthorization::NotDetermined;
    bool failRequests = false;
    LocationAuthorization authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override {}
    void requestLocation() override
    {
        if (failRequests) {
            emit locationFailed(QStringLiteral("no position"));
        }
    }
    void answer(LocationAuthorization next)
    {
        status = next;
        emit authorizationChanged();
    }
};

} // namespace kelvo::test
