// form1: the main window. It carries the five main tabs (Status, Table,
// Gauges, Graphs, Trouble Codes), the page controls of the fifteen data pages,
// the playback and record bar and the menus. The class is declared once here;
// each handler is defined in the subsystem that owns it.
#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/controls/sstab.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/forms.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace korvexa {

struct FactorSet;

class form1 : public QMainWindow, public kx::Form {
    Q_OBJECT
public:
    form1();
    ~form1() override;

    // ---- events --------------------------------------------------------------
    void Form_Load() override;                // start-up (shell/startup.cpp)
    void Form_Unload(int& Cancel) override;   // shut-down (shell/shutdown.cpp)
    void Form_Activate();                     // shell/about.cpp
    void Form_Terminate();                    // shell/about.cpp

    // ---- public methods and menu commands -----------------------------------
    // Main window shell (shell/)
    void delay(float& DelayTime);
    void delay(float&& DelayTime) { delay(DelayTime); }
    void mnuExit_Click();
    void mnuProgramHelp_Click();
    void mnuPrint_Click();
    void mnuClearDTCandMIL_Click();
    void mnuEnglishorMetric_Click();
    void mnuAbout_Click();
    // Page renaming (shell/rename.cpp)
    void mnuChangeTabName_Click();
    void SSTab3_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void SSTab2_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void SSTab4_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    // Live data (live/)
    void realTable();
    void realGauge();
    void realGraph();
    void PlayWav(QString& SoundName);  // sounds an alarm (live/alarms.cpp)
    // Graph pages (pages/graphs/): the point routine reached once per turn of
    // the graph loop, the page tabs' Click, the page preparation and the
    // pages' Setup buttons.
    void setgraph();
    void SSTab4_Click(int16_t PreviousTab);
    void setndx(int shown, int hidden1, int hidden2, int hidden3, int hidden4);
    void initgraph();
    void Command4_Click(int Index);
    // Main tabs (shell/main_tabs.cpp)
    void SSTab1_Click(int16_t& PreviousTab);
    void SSTab2_Click(int16_t& PreviousTab);
    void mnuStatus_Click();
    // Table pages (pages/tables/)
    void displaytable1array();
    void displaytable2array();
    void displaytable3array();
    void displaytable4array();
    void displaytable5array();
    void SSTab3_Click(int PreviousTab);
    void setndx2(double& shown, double& hidden1, double& hidden2, double& hidden3, double& hidden4);
    void getcheck(double& grid, double& t, double& z);
    void getrownum(int16_t ndx);
    void MSHFlexGrid1_Click(int Index);
    void MSHFlexGrid1_EnterCell(int Index);
    void MSHFlexGrid1_GotFocus(int Index);
    void MSHFlexGrid1_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Command3_Click(int Index);
    void mnuConfigureItem_Click();
    void mnuDeleteItem_Click();
    // Item lists and help (catalogue/)
    void mnuAll_Click();
    void mnuFuelSystem_Click();
    void mnuOperateConds_Click();
    void mnuIgnition_Click();
    void mnuEmissions_Click();
    void mnuAccessories_Click();
    void mnuTransmission_Click();
    void mnuDiagnostics_Click();
    void mnuMisfire_Click();
    void mnuPerformance_Click();
    void mnuHydSystems_Click();
    void mnuHelp2_Click();
    void mnuItemHelp_Click();
    void Command8_Click(int Index);
    // Gauge pages (pages/gauges/)
    void hide4slots(double& first, double& last);
    void hide8slots(double& first, double& last);
    void show4slots(double& first, double& last);
    void show8slots(double& first, double& last);
    void display4gauge(double& first, double& last);
    void display8gauge(double& whichtab);
    void display8(double& slot);
    void getgaugecheck(double& indx);
    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Combo4_Click();
    void Combo5_Click();
    void setgauge(double text, double num1, double num2, double num3, double num4, double num5);
    void setgauge2(double text, double num1, double num2, double num3, double num4, double num5, double num6,
                   double num7, double num8, double num9, double num10);
    void mnuTachometer_Click();
    void mnuSpeedometer_Click();
    void mnuMultiPurpose_Click();
    void mnuTemperature_Click();
    void mnuDigitalGauge_Click();
    void mnu2Tachometer_Click();
    void mnu2Speedometer_Click();
    void mnu2MultiPurpose_Click();
    void mnu2Temperature_Click();
    void Label9_MouseUp(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Label10_MouseUp(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Tachometer_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Speedometer_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void MultiPurpose_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Temperature_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Tach2_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Speed2_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Multi2_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void temp2_MouseDown(int Index, int16_t Button, int16_t Shift, float X, float Y);
    void Command1_Click(int Index);
    void Command2_Click(int Index);
    void Command6_Click(int Index);
    void Command7_Click(int Index);
    void mnuConfigure2_Click();
    void mnuDeleteGauge_Click();
    // Configuration files (files/config/)
    void mnuSaveCFG_Click();
    void mnuNewConfig_Click();
    void mnuOpenCFG_Click();
    // Log files (files/log/)
    void mnuLogToComma_Click();
    // Log playback (files/log/playback.cpp)
    void mnuOpenLOG_Click();
    void Command5_Click(int Index);
    void Timer1_Timer();
    void gobegin();
    void goend();
    void stepforward();
    void stepbackward();
    // Trouble Codes page and freeze frame view (connection/)
    void ReReadDTC_Click();
    void ClearDTCMIL_Click();
    void updatemil();
    void showdtcconfig();
    void mnuDTCcodes_Click();
    void mnuDTCs_Click();
    void mnuFreezeFrameData_Click();
    void MSHFlexGrid2_Click(int Index);
    // Vehicle connection (connection/)
    void unconnected_DblClick();  // the connect
    void connected_DblClick();    // the disconnect
    void connected2_DblClick();
    void cmdConnect_Click();
    void mnuConnected_Click();
    void mnuSetComPort_Click();
    // Keyboard commands (shell/keyboard.cpp): form1 has key preview, so this
    // sees every key of the window first; a key it acts on is consumed by
    // setting KeyCode to 0.
    void Form_KeyDown(int16_t& KeyCode, int16_t& Shift);
    // Logging start/stop and its lock (shell/logging_lock.cpp): the main tabs
    // and the pages of the kind on show, disabled by index (the release of the
    // lock enables them again).
    void DisableTab(const double& a, const double& b, const double& c, const double& d);
    void DisableUserIDTab(const double& a, const double& b, const double& c, const double& d);
    // Page > Select > Tables/Gauges/Graphs > entry k + 1 (shell/page_select.cpp):
    // kind 1 tables, 2 gauges, 3 graphs (the main tab of the kind), page k 0-4.
    void mnuUserID_Click(int kind, int k);
    // Recording (files/log/recording.cpp).
    void mnuLogFile_Click();
    void mnuStartStop_Click();
    // The record (6) and stop (5) buttons of the playback bar.
    void recordButton_Click();
    void stopButton_Click();
    // Page menu item commands (editing/page_commands.cpp).
    void mnuAddItem_Click();
    void mnuDeleteItems_Click();
    void mnuConfigItem_Click();
    // The recording state all at once: no log running, neither a start nor a
    // stop requested, no start/stop command counted and no log file named.
    void resetRecording();
    // Screen layout (layout/)
    void putstuff(const FactorSet& factors, const QString& newfont, double newsize);

    // ---- public variables ------------------------------------------------------
    bool exitbool = false;        // shut-down has begun
    QString CFGfile;              // path of the current configuration file
    double cnt = 0;               // graph point counter for graphs redrawn from a log
    bool startlogging = false;    // logging start requested
    bool stoplogging = false;     // logging stop requested
    bool LOGGING = false;         // recording is running
    double startstopkey = 0;      // start/stop commands since logging last stopped
    QString LOGfile;              // path of the log being recorded
    QString LOGPath;
    double rnum = 0;              // last digit of the record count + 1, after a jump to the end
    int32_t KorvexaModel = 0;     // scan tool result code
    double scrnwdth = 0;          // screen size in twips, recorded by the layout
    double scrnhgt = 0;
    double MSndx = 0;             // table grid last entered or focused (0 to 9)
    double helpndx = 0;           // grid used for item help (odd = right grid)
    // Item lists and help (catalogue/)
    double newcnt = 0;            // rows of the current item list (0 to 251)
    // Gauge pages (pages/gauges/)
    double fromgauge = 0;         // 1: the gauge item list was opened from a gauge slot

    // ---- controls --------------------------------------------------------------
    kx::SSTab* SSTab1;            // main tabs: Status, Table, Gauges, Graphs, Trouble Codes
    kx::SSTab* SSTab2;            // gauge pages
    kx::SSTab* SSTab3;            // table pages
    kx::SSTab* SSTab4;            // graph pages
    kx::SysInfo SysInfo1;

    // Status tab
    QLabel* Image2;
    QLabel* Label2;               // "OBD-II Diagnostic Scanner Version 1.11"
    QLabel* Label1;               // "For Windows "
    QLabel* Label14;              // "VIN # : "
    QLabel* lblVIN;
    QLabel* Label15;              // "Connected :  "
    QLabel* lblyesno;             // "NO" / "YES": the connected flag
    QLabel* Label5;               // "Model # :  "
    QLabel* lblModelNum;
    QLabel* Label25;              // "Firmware Version:  "
    QLabel* Label28;
    QPushButton* cmdConnect;      // "CLICK HERE TO CONNECT"

    // Table pages: page p shows grid 2p (rows 0-12) and 2p+1 (rows 13-25)
    kx::MSHFlexGrid* MSHFlexGrid1[10];
    QPushButton* Command3[5];     // Configure ("Setup")
    QPushButton* Command8[5];     // "?"

    // Gauge pages: four-gauge slot s = 4p + position, eight-gauge slot s = 8p + position
    QPushButton* Command1[20];    // Configure ("Setup")
    QPushButton* Command6[20];    // "?"
    QLabel* Label3[20];           // item name
    QLabel* Label9[20];           // digital readout
    kx::AGauge* Tachometer[20];
    kx::AGauge* Speedometer[20];
    kx::AGauge* MultiPurpose[20];
    kx::AGauge* Temperature[20];
    QPushButton* Command2[40];
    QPushButton* Command7[40];
    QLabel* Label4[40];
    QLabel* Label10[40];
    kx::AGauge* Tach2[40];
    kx::AGauge* Speed2[40];
    kx::AGauge* Multi2[40];
    kx::AGauge* temp2[40];
    QComboBox* Combo1;            // "# Of Gauges:" of gauge pages 0 to 4
    QComboBox* Combo2;
    QComboBox* Combo3;
    QComboBox* Combo4;
    QComboBox* Combo5;
    QLabel* Label7;               // their captions
    QLabel* Label12;
    QLabel* Label17;
    QLabel* Label22;
    QLabel* Label27;
    QLabel* Image1[5];            // one picture per gauge page

    // Graph pages
    kx::Pesgoa* Pesgoa1[5];
    QPushButton* Command4[5];     // Configure ("Setup")

    // Trouble Codes tab
    kx::MSHFlexGrid* MSHFlexGrid2[2];  // stored and pending codes
    QLabel* Label16;              // "Diagnostic Trouble Codes"
    QLabel* Label18;              // "Pending Diagnostic Trouble Codes"
    QPushButton* ClearDTCMIL;     // "Clear DTC and MIL"
    QPushButton* ReReadDTC;       // "Read DTCs"

    // Playback and record bar, status pictures
    QLabel* Label8;               // "File:"
    QLabel* lbllogname;
    QPushButton* Command5[7];     // begin, end, play, step back, step forward, stop, record
    QLabel* Label13;              // "Rec."
    QLabel* Label21;              // current playback record
    QLabel* Label11;              // "of"
    QLabel* Label23;              // record count
    QLabel* EngineLight;          // "MIL OFF" / "MIL ON"
    QLabel* connected;
    QLabel* connected2;
    QLabel* unconnected;
    QTimer* Timer1;               // the playback clock

    // ---- menus -----------------------------------------------------------------
    QMenu* mnuFile;
    QAction* mnuOpenCFG;
    QAction* mnuNewConfig;
    QAction* mnuSaveCFG;
    QAction* mnuPrint;
    QAction* mnuExit;
    QMenu* mnuPage;
    QAction* mnuAddItem;
    QAction* mnuDeleteItems;
    QAction* mnuConfigItem;
    QAction* mnuDTCcodes;
    QAction* mnuFreezeFrameData;
    QMenu* mnuSelect;
    QAction* mnuStatus;
    QMenu* mnuTable;
    QAction* mnuUserID1;
    QAction* mnuUserID2;
    QAction* mnuUserID3;
    QAction* mnuUserID4;
    QAction* mnuUserID5;
    QMenu* mnuGauges;
    QAction* mnuUserID1Ga;
    QAction* mnuUserID2Ga;
    QAction* mnuUserID3Ga;
    QAction* mnuUserID4Ga;
    QAction* mnuUserID5Ga;
    QMenu* mnuGraphs;
    QAction* mnuUserID1Gr;
    QAction* mnuUserID2Gr;
    QAction* mnuUserID3Gr;
    QAction* mnuUserID4Gr;
    QAction* mnuUserID5Gr;
    QAction* mnuDTCs;
    QMenu* mnuLog;
    QAction* mnuLogFile;
    QAction* mnuStartStop;
    QAction* mnuOpenLog;
    QAction* mnuLogToComma;
    QMenu* mnuOptions;
    QAction* mnuConnected;
    QAction* mnuSetComPort;
    QAction* mnuClearDTCandMIL;
    QAction* mnuEnglishorMetric;
    QAction* mnuChangeTabName;
    QMenu* mnuHelp;
    QAction* mnuProgramHelp;
    QAction* mnuItemHelp;
    QAction* mnuAbout;
    // Popup menus (hidden in the menu bar, only ever shown as popups)
    QMenu* mnuChoose;             // gauge slot
    QMenu* mnuSelectItem;
    QAction* mnuShowAllItems2;
    QAction* mnuFuelSystem2;
    QAction* mnuOperatingConditions2;
    QAction* mnuIgnition2;
    QAction* mnuEmissions2;
    QAction* mnuAccessories2;
    QAction* mnuTransmission2;
    QAction* mnuDiagnostics2;
    QAction* mnuMisfire2;
    QAction* mnuPerformance2;
    QAction* mnuHydraulicSystems2;
    QMenu* mnuAnalogGauge;
    QAction* mnuTachometer;
    QAction* mnuSpeedometer;
    QAction* mnuMultiPurpose;
    QAction* mnuTemperature;
    QAction* mnuDigitalGauge;
    QAction* mnuConfigure2;
    QAction* mnuDeleteGauge;
    QAction* mnuHelp3;
    QMenu* mnuChoose3;            // table row
    QMenu* mnuItemList;
    QAction* mnuAll;
    QAction* mnuFuelSystem;
    QAction* mnuOperateConds;
    QAction* mnuIgnition;
    QAction* mnuEmissions;
    QAction* mnuAccessories;
    QAction* mnuTransmission;
    QAction* mnuDiagnostics;
    QAction* mnuMisfire;
    QAction* mnuPerformance;
    QAction* mnuHydSystems;
    QAction* mnuDeleteItem;
    QAction* mnuConfigureItem;
    QAction* mnuSeparate5;
    QAction* mnuHelp2;
    QMenu* mnu2Choose;            // analog gauge kinds
    QAction* mnu2Tachometer;
    QAction* mnu2Speedometer;
    QAction* mnu2MultiPurpose;
    QAction* mnu2Temperature;

    // The gauge-count box of gauge page p (0 to 4).
    QComboBox* gaugeCountBox(int p) const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildStatusTab();
    void buildTablePages();
    void buildGaugePages();
    void buildGraphPages();
    void buildTroubleCodesTab();
    void buildBars();
    void buildMenus();
    void connectHandlers();
    void connectConnectionHandlers();
    void connectMainTabHandlers();
    // Log playback (files/log/playback.cpp)
    void connectPlaybackHandlers();
    // Table pages (pages/tables/)
    void connectTableHandlers();
    // Item lists and help (catalogue/)
    void connectCatalogueHandlers();
    // Gauge pages (pages/gauges/)
    void connectGaugeHandlers();
    void countBoxClick(int p);
    void countBoxClickCore(int p);
    void slotPopup(int layout, int Index, int16_t Button);
    void dialPopup(int layout, int kind, int Index, int16_t Button);
    void analogKindCommand(int kind);
    // Graph pages (pages/graphs/)
    void connectGraphHandlers();
    // Live loops (live/): what the pages and the link release call of them.
    void connectLiveHandlers();
    // Key preview, page selection, recording and the Page menu commands.
    void installKeyPreview();
    void connectCommandHandlers();
};

// The main window (loaded, with its start-up, on first use).
form1& theform1();

// The main window's standard title.
extern const QString kStandardTitle;

}  // namespace korvexa
