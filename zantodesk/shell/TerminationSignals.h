#pragma once
// SIGTERM, SIGINT and SIGHUP close the main frame the orderly way (the player-memory windows are
// asked first), instead of killing the program or, as the sound library would arrange by
// default, being swallowed.
class QWidget;

namespace zanto::shell {

// Installs the handlers; frame is closed from the event loop when a signal arrives.
void CloseOnTerminationSignals(QWidget* frame);

}  // namespace zanto::shell
