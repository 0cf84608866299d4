#pragma once
// What the command socket's requests do in the program: a file list is played, a player-memory
// command is relayed to the player-memory window (opened for it, then given a second to get
// ready, without blocking the interface), anything else is answered 0.
#include <QObject>

#include "zantodesk/shell/CommandServer.h"

namespace zanto::shell {

class CMainFrame;

class RequestRelay : public QObject, public CommandHandler {
    Q_OBJECT
public:
    static constexpr int kWindowReadyMs = 1000;

    explicit RequestRelay(CMainFrame& frame, QObject* parent = nullptr) : QObject(parent), frame_(frame) {}

    void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                       std::function<void(uint32_t)> answer) override;
    // The wait between opening the player-memory window and handing it the command.
    void SetWindowReadyDelay(int ms) { readyMs_ = ms; }

private:
    void RelayMediaCommand(CommandConnection* connection, const QByteArray& body, std::function<void(uint32_t)> answer);

    CMainFrame& frame_;
    int readyMs_ = kWindowReadyMs;
};

}  // namespace zanto::shell
