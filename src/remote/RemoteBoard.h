#pragma once

#include "remote/RemoteProtocol.h"

#include <QString>

#include <functional>

// What the remote control works on, implemented by the control panel: each operation
// presses the panel's own control, so the same handler runs with its sounds and stepping
// rules, and gives false, changing nothing, while that control is disabled.
class RemoteBoard
{
public:
    virtual ~RemoteBoard() = default;

    enum class Control { DataBack, DataNext, TapeBack, TapeNext, TapeStop };
    virtual bool pressControl(Control control) = 0;
    // The keypad: "系統", the route digits, "区間", the section digits, then reset.
    virtual bool enterRoute(const QString &route, const QString &section) = 0;
    virtual bool setDisplayClear(bool on) = 0;
    virtual bool setNightFare(bool on) = 0;
    virtual bool selectBacklight(int index) = 0;

    // The ride commands and the stop request: empty when taken, else why not.
    virtual QString ride(const RemoteProtocol::Request &request) = 0;
    virtual QString requestStop() = 0;

    // The board's state as the state command reports it.
    virtual RemoteProtocol::BoardState boardState() const = 0;
    // Called whenever something the board shows or the panel state may have changed.
    virtual void whenBoardChanges(std::function<void()> changed) = 0;
    // A message box or dialog of the program waits for the user's answer.
    virtual bool waitingForUser() const = 0;
};
