#pragma once

namespace mirelith::app {

// The wait cursor over every window of the program for as long as it lives: for Hide and Reveal,
// which let events through but take no other command meanwhile.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The plain arrow for as long as it lives, while a wait cursor is up: a message box in the middle
// of a command waits for the user, not the other way round.
class ArrowWhileAsking {
public:
    ArrowWhileAsking();
    ~ArrowWhileAsking();
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool pushed_ = false;
};

} // namespace mirelith::app
