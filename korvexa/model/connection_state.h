// State of the vehicle connection and trouble-code commands.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvexa {

// Whether a vehicle is connected: one state, which the window's connection
// look (caption, indicator, connect button and menu, what is enabled) and every
// part of the program that asks read. Only a connect that completes, or Retry
// resuming the connection lost, makes it Connected; every disconnect, lost
// communication and switch to playback ends that.
enum class Connection {
    None,        // no vehicle: at start-up, after a disconnect, a failed connect, the switch to playback
    Connecting,  // a connect is under way
    Connected,   // the vehicle answers: the only state shown as connected
    Lost,        // communication was lost while connected, and the connection not yet given up
};
extern Connection connection;

// A vehicle is connected.
inline bool vehicleConnected() { return connection == Connection::Connected; }
// A vehicle's session is open: a connect under way, a connection, or one whose
// communication was lost and that no disconnect or switch to playback has
// ended. Its configuration is the vehicle's: closing it asks to save a change,
// and the switch to playback keeps it for the next connect.
inline bool vehicleSession() { return connection != Connection::None; }

// The scan tool of the connection, as it identified itself when the
// connection completed: its protocol family, and whether it is the
// multi-protocol tool, whose family the control switches itself (the VIN
// read, the trouble-code services). Retry resumes a lost connection only over
// a tool in that family (in any family for the multi-protocol tool): in
// another, the control would ask the vehicle in a protocol it does not speak.
struct ConnectedTool {
    int32_t family = 0;
    bool switchesFamily = false;
};
extern ConnectedTool connectedTool;

// Port mask last obtained from the control: bit n+7 set when COMn could be opened.
extern int32_t comportmask;
// The last trouble-code command.
enum class DtcAction { None = 0, Clear = 1, Read = 2 };
extern DtcAction dtcaction;
// Lines 3 and 4 of the state file as start-up read them.
extern QString lastCFGfile;
extern QString lastVIN;
// The supported-parameter catalogue: rows 0 to 499 in use, each a parameter
// record (code, category mask, name, unit, value, raw value); an empty code
// marks a row without parameter.
extern QString supportedarr[501][6];
// Catalogue rows in use.
extern double pidcnt;
// The list GetModuleInfo returned at the last connect, element 0 the vehicle's
// module information; empty until the first connect of a run.
extern QStringList moduleData;
// True once the connected state has been entered in this run.
extern bool connectedonce;
// The VIN in use.
extern QString globVIN;
// Class texts of the last trouble-code reading ("0", "1", "2", "FD"): entry i
// the class of stored row i, as many as the reading showed codes.
extern QStringList dtcclassarr;
// The records of the last freeze frame view: row j holds record j, columns
// 0 to 5 its six strings (column 6 unused).
extern QString ffdataarr[101][7];
// The stored-code grid shows the list of the control's last reading: row i
// is entry i of that list, whose freeze frame or failure record a click on
// the row reads. False until a reading is shown, and after a reading the car
// did not answer (the grid keeps the rows of an earlier one).
extern bool storedListShown;
// The stored-code row whose freeze frame view the car did not answer: Retry
// on the Trouble Codes tab shows it again. None when the last trouble-code
// command was a read or a clear.
extern std::optional<int> freezeFrameRetry;

// One exchange with the vehicle at a time. A connect, a trouble-code read or
// a clear holds an exchange while it runs; one started meanwhile from a
// nested handler (a key, Retry, a button, a menu) finds the link busy and is
// ignored, since two exchanges interleaved on one port would corrupt both.
// No live loop starts while an exchange holds the link: one asked for
// meanwhile starts once it is released.
class VehicleExchange {
public:
    VehicleExchange();
    ~VehicleExchange();
    VehicleExchange(const VehicleExchange&) = delete;
    VehicleExchange& operator=(const VehicleExchange&) = delete;
    // True when this exchange holds the link (none was under way).
    bool owns() const { return owns_; }
    // True while an exchange is under way.
    static bool busy();
    // What the release of the link sets going: the live loops install the
    // start of a loop left pending when the main window is built.
    static std::function<void()>& onRelease();

private:
    bool owns_;
};

}  // namespace korvexa
