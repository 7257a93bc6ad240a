// What an X server at a display name does with a connection, asked without Xlib: whether it
// answers the connection setup, refuses it, or closes the connection without a word. A server
// that resets (as one started without -noreset does whenever its last client leaves) closes the
// connections that arrive meanwhile, and is worth asking again; one that refuses (a wrong
// cookie) or where nothing listens will not answer otherwise a moment later.
#pragma once

namespace display {

class XServerProbe {
public:
    enum class Answer {
        kNobody,    // no local socket accepted the connection, or the display is not local
        kClosed,    // the connection was closed, or no answer came in a tenth of a second
        kRefused,   // the server refused the setup
        kAccepted,  // the server accepted it
    };

    // Connects to the display's local socket and sends the setup with the user's cookie, as
    // Xlib would. Displays on other hosts are not probed: kNobody.
    explicit XServerProbe(const char* display);
    // The connection stays open until then: a server that accepted it cannot reset meanwhile.
    ~XServerProbe();
    XServerProbe(const XServerProbe&) = delete;
    XServerProbe& operator=(const XServerProbe&) = delete;

    Answer answer() const { return answer_; }

private:
    int fd_ = -1;
    Answer answer_ = Answer::kNobody;
};

}  // namespace display
