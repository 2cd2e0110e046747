/*
 * Space toggles playback only when it is Space, a recording is selected, the recorder is idle, and
 * nothing that takes typing or key presses has the focus; otherwise it passes on.
 */
#include "views/logic/SpaceKeyRules.h"

namespace SpaceKeyRules {

Action decide(const Input& input)
{
    if (!input.isSpace || input.isSearchFocused || input.isRenamingActive || input.textInputHasFocus
        || input.controlHasFocus || input.outsideMainWindow
        || !input.hasSelection || input.recorderState != RecorderState::idle)
        return Action::passOn;
    return Action::togglePlayback;
}

} // namespace SpaceKeyRules
