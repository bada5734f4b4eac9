// The program under test: scripted UI services, the fake control in place of
// Quorin1, virtual time for the waits, a fixed screen and system font, and a
// program folder in the test's folder. Set-up and tear-down both bring the program back
// to the state of a process that has not started it yet (resetProgram).
#pragma once

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/fake_quorin.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_folder.h"

namespace kx {
class MSHFlexGrid;
}

namespace kxtest {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Fails the test for every answer of `ui` scripted in vain (see
    // expectAnswersUsed), then brings the program back.
    void TearDown() override;

    // Loads the main window (its start-up runs).
    void startProgram();
    // Writes the state file with these lines.
    void writeStateFile(const QStringList& lines);
    // A configuration file (car.kxc in the program folder) for the vehicle of
    // `vin` holding a catalogue of these rows (code, name, unit), written as
    // the program saves one; the window and the catalogue are left as they
    // were before. Its path.
    struct CatalogueRow {
        int32_t code;
        QString name, unit;
    };
    QString writeCarConfiguration(const QString& vin, const std::vector<CatalogueRow>& rows);

    // A scan tool that answers: family 1, model 12, firmware 1.05, date 08/01/02.
    void scanToolPresent();
    // No scan tool on any port.
    void scanToolAbsent();

    std::shared_ptr<kx::ScriptedUiServices> ui;
    FakeQuorin quorin;
    // The program folder (KORVEXA_HOME), empty at the fixture's start.
    const QDir home{kxtest::testFolder("home")};
    double now = 36000.0;       // virtual seconds since midnight
    double step = 0.05;         // virtual time of one yield
    int fontHeight = 16;        // system font character height
    double screenHeight = 11520;  // twips
    double screenWidth = 15360;
};

// The connection in `state` as a connect, a disconnect or a loss leaves it,
// without the exchange with the car: the state set and, when the main window
// is loaded, drawn on it as the program draws it (caption, indicator, connect
// button and menus, what a connection enables). A connection (connected or
// lost) has the scan tool a connect records, answering in `toolFamily` (the
// family of the tool scanToolPresent gives).
void setConnection(korvexa::Connection state, int32_t toolFamily = 1);

// Fails the running test once for every answer scripted in vain: a modal
// answer taken by another form than the one it names, a popup choice that no
// entry of its menu has, an answer never used. Then forgets them. A test that
// means an answer to go unused says so: an optional modal answer, or
// ScriptedUiServices::forgetUnusedAnswers once it has checked the call did
// not come.
void expectAnswersUsed(kx::ScriptedUiServices& ui);

// The program as before its start: every form deleted without its Unload
// event, End forgotten, Quorin1 from the registry again, the runtime's UI
// services, time, yield, screen, font and shipped-folder overrides back to
// their defaults, an open recording closed, the item dialogs', graph pages'
// and live loops' hooks dropped, the Trouble Codes page's neighbour forms as
// the program reaches them, and every global of the program at its start
// value.
void resetProgram();

// Every global of the program that is not at its start value, one
// "name[index] = value" a line, in a fixed order.
QStringList programGlobals();

// Every named label of the main window with its text ("name shows text"), and
// every cell of its grids that holds a text ("grid(row, col) shows text").
QStringList mainWindowTexts();

// Each cell of a grid that holds a text, as "name(row, col) shows text".
void appendGridTexts(QStringList& out, const QString& name, const kx::MSHFlexGrid* grid);

// What only one of two states holds, for a failure message; "" when they agree.
std::string stateDifferences(const QStringList& a, const QStringList& b, const char* aName, const char* bName);

}  // namespace kxtest
