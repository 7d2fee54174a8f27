#pragma once

#include <QDialog>

class frmCtl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

// 運行: rides of the route set on the panel, by timetable or by GPS, with what the ride
// is doing now (mode, trip, speed, clock, next stop, position) and its log. Every button
// goes through the panel's own ride operations, as the remote control does.
class frmRide : public QDialog
{
    Q_OBJECT

public:
    frmRide(frmCtl &panel, QWidget *parent = nullptr);

    // A message of the ride (why it did not start, what failed) in the window.
    void showMessage(const QString &text);
    // The trips of the route set now, into the trip list.
    void fillTrips();

    QComboBox *tripCombo = nullptr;
    QComboBox *speedCombo = nullptr;
    QRadioButton *fromFirstStop = nullptr;
    QRadioButton *byClock = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *pauseButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *requestButton = nullptr;
    QLineEdit *gpsdEdit = nullptr;
    QPushButton *gpsdButton = nullptr;
    QPushButton *nmeaButton = nullptr;
    // The ride settings of the board's file: the loop's wait at the terminus (-1: none),
    // the chance of a stop request at each stop, where 次止まります stands.
    QSpinBox *loopSpin = nullptr;
    QSpinBox *chanceSpin = nullptr;
    QComboBox *lampCombo = nullptr;
    QLabel *modeValue = nullptr;
    QLabel *tripValue = nullptr;
    QLabel *clockValue = nullptr;
    QLabel *nextValue = nullptr;
    QLabel *gpsValue = nullptr;
    QLabel *message = nullptr;
    QPlainTextEdit *logText = nullptr;

private:
    void refresh();
    void keepSettings();
    void start();
    frmCtl &m_panel;
    QTimer *m_clockTimer = nullptr;
    QString m_tripsOf;
};
