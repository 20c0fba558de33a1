#pragma once
// What the form editor asks of the program around it: to report the project changed, to close
// it once the tap that asked has returned, and where the last step of a freehand stroke ended.

#include <cstdint>

// Where the last step of a freehand stroke ended: a stroke goes on from there, also in a later
// form editor.
struct strokePoint {
    uint16_t x = 0, y = 0;
};

class formEditorContext {
public:
    virtual ~formEditorContext() = default;

    // The project's sound changed: marks it modified and its WAV file stale.
    virtual void projectChanged() = 0;
    // The form editor, a screen shown over the project editor, goes back to it once the current
    // event has returned.
    virtual void closeChildScreen() = 0;
    virtual strokePoint lastStroke() const = 0;
    virtual void strokeEnded(strokePoint at) = 0;
};
