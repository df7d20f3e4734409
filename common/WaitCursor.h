#pragma once
// The hourglass cursor of long operations.

namespace kv {

// Hourglass cursor from construction until restore() or destruction.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore();

private:
    bool m_on = true;
};

} // namespace kv
