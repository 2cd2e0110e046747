#pragma once

#include "viewmodels/collaborators/DecoderService.h"

// The decoder service over libmpg123, the one reader of recordings.
class Mp3DecoderAdapter : public DecoderService {
public:
    std::unique_ptr<Reader> open(const QString& path) const override;
};
