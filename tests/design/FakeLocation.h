#pragma once

#include "platform/LocationProvider.h"

namespace kelvo::test {

// A location service whose authorisation the test sets; it never finds a position.
class FakeLocation : public LocationProvider
{
public:
    LocationAuthorization status = LocationAuthorization::NotDetermined;
    LocationAuthorization authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override {}
    void requestLocation() override {}
    void answer(LocationAuthorization next)
    {
        status = next;
        emit authorizationChanged();
    }
};

} // namespace kelvo::test
