#pragma once

#include "audio/SystemAudioPermission.h"

// A desktop's answer to whether system audio may be recorded; granted unless
// a test says otherwise, as on the sound server.
class FakePermission : public SystemAudioPermission {
public:
    bool isGranted() const override { return granted; }
    void request() override
    {
        ++requests;
        granted = grantOnRequest;
    }

    bool granted = true;
    bool grantOnRequest = false;
    int requests = 0;
};
