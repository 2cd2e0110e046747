#pragma once

#include "models/RecordingsStorage.h"

#include <QString>

// The status line's words for a deletion: where the files went, or why the
// recording is still there. Empty when there is nothing to say (its files
// were gone already).
namespace DeletionMessage {

QString text(const QString& title, const RecordingsStorage::Deletion& deletion);

} // namespace DeletionMessage
