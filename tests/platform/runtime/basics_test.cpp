// Twips, key codes, folders and text files.
#include "platform/runtime/folders.h"
#include "platform/runtime/help_window.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"
#include "tests/support/test_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

using namespace kx;

// An inch is 1440 twips, so a pixel is 1440 / dpi twips: 15 at 96 dpi and 12 at 120. The override
// belongs to no widget, so the test ends by setting it back to 0 rather than leave 120 to the
// tests that run after it.
TEST(Twips, ConvertWithTheLogicalDpi) {
    setDpiOverride(96);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 15);
    EXPECT_EQ(twipsToPixels(1440), 96);
    // Conversion rounds to the nearest pixel and does not cut off: 7 / 15 is 0.47 and gives 0, 8 /
    // 15 is 0.53 and gives 1.
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
    EXPECT_DOUBLE_EQ(pixelsToTwips(768), 11520);
    QWidget parent;
    QWidget w(&parent);
    // Each value is a multiple of 15, so the pixel rectangle 8, 16, 100, 20 is exact and the twips
    // read back below are the ones put in. Other values would come back rounded to a whole pixel.
    setTwipsGeometry(&w, 120, 240, 1500, 300);
    EXPECT_EQ(w.geometry(), QRect(8, 16, 100, 20));
    EXPECT_DOUBLE_EQ(twipsLeft(&w), 120);
    EXPECT_DOUBLE_EQ(twipsHeight(&w), 300);
    setDpiOverride(120);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 12);
    EXPECT_DOUBLE_EQ(pixelsToTwips(768), 9216);
    setDpiOverride(0);
}

// Each row is a Qt key, its modifiers and the VB code expected. The keypad modifier chooses
// between codes: Key_5 with it is 101, while the digits 0 and 9 without it are 48 and 57. Plus has
// a code on the keypad only, and 0 stands for no code.
TEST(Keys, QtKeysMapToVbCodesAndBack) {
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vb;
    } cases[] = {
        {Qt::Key_F1, {}, vbKeyF1},        {Qt::Key_F8, {}, 119},          {Qt::Key_F12, {}, 123},
        {Qt::Key_Space, {}, 32},          {Qt::Key_Return, {}, 13},       {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, {}, 27},         {Qt::Key_PageUp, {}, 33},       {Qt::Key_PageDown, {}, 34},
        {Qt::Key_Left, {}, 37},           {Qt::Key_Down, {}, 40},         {Qt::Key_Insert, {}, 45},
        {Qt::Key_Delete, {}, 46},         {Qt::Key_0, {}, 48},            {Qt::Key_9, {}, 57},
        {Qt::Key_A, {}, 65},              {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_5, Qt::KeypadModifier, 101}, {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Plus, {}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vbKeyCode(c.qt, c.mods), c.vb) << c.qt;
        // The way back is checked only where it is unique. Code 13 comes from both Return and
        // Enter, so it cannot name one key, and 0 is no key at all. The modifiers are not
        // recovered either: 101 gives Key_5 without saying that it was on the keypad.
        if (c.vb && c.vb != 13) {
            EXPECT_EQ(qtKey(c.vb), c.qt) << c.vb;
        }
    }
    // Key code and modifiers travel apart: F2 keeps its code while Shift and Ctrl are held, and
    // the two modifiers come out combined in the mask.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(vbKeyCode(&e), vbKeyF2);
    EXPECT_EQ(vbShift(e.modifiers()), vbShiftMask | vbCtrlMask);
    EXPECT_EQ(vbShift(Qt::AltModifier), vbAltMask);
    EXPECT_EQ(vbButton(Qt::RightButton), vbRightButton);
}

TEST(Folders, KorvexaHomeIsTheOneFolderElseXdgState) {
    const QDir dir(kxtest::testFolder("folders"));
    // The environment is shared by the whole process, so both variables are saved here and put
    // back at the end. The checks in between do not stop the test when they fail, so the restoring
    // is still reached after them.
    const QByteArray savedHome = qgetenv("KORVEXA_HOME");
    const QByteArray savedXdg = qgetenv("XDG_STATE_HOME");
    // The trailing slash is deliberate input: the folders and the paths built from them must come
    // back without it, or joined names would hold a double slash.
    qputenv("KORVEXA_HOME", dir.filePath("home/").toUtf8());
    EXPECT_EQ(stateFolder(), dir.filePath("home"));
    // Nothing in the test makes this folder, so asking for the state folder must have created it.
    EXPECT_TRUE(QDir(dir.filePath("home")).exists());
    EXPECT_EQ(programFolder(), dir.filePath("home"));
    EXPECT_EQ(stateFile("Korvexa.KXD"), dir.filePath("home/Korvexa.KXD"));
    QFile f(dir.filePath("home/Main.dtc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A program file is looked for in the home folder first. Main.dtc was just made there and is
    // found; absent.kxh is not there, so the name falls back to the folder of the executable,
    // whether or not it exists in that one.
    EXPECT_EQ(programFile("Main.dtc"), dir.filePath("home/Main.dtc"));
    EXPECT_EQ(programFile("absent.kxh"), executableFolder() + "/absent.kxh");

    qunsetenv("KORVEXA_HOME");
    // Without KORVEXA_HOME the state goes into a subfolder of XDG_STATE_HOME, not into that folder
    // itself, and is again created on request.
    qputenv("XDG_STATE_HOME", dir.filePath("state").toUtf8());
    EXPECT_EQ(stateFolder(), dir.filePath("state/korvexa"));
    EXPECT_TRUE(QDir(dir.filePath("state/korvexa")).exists());

    // qgetenv gives a null array for a variable that was not set, and writing that back would
    // leave the variable set but empty. The removal after it keeps unset and empty apart.
    qputenv("KORVEXA_HOME", savedHome);
    if (savedHome.isNull()) qunsetenv("KORVEXA_HOME");
    qputenv("XDG_STATE_HOME", savedXdg);
    if (savedXdg.isNull()) qunsetenv("XDG_STATE_HOME");
}

TEST(TextFiles, LinesWrittenAndReadWithAnyLineEnd) {
    const QDir dir(kxtest::testFolder("text"));
    const QString path = dir.filePath("Korvexa.KXD");
    {
        // The inner scope closes the file before it is read back. The last text is written with
        // print and so has no line end, yet it must still count as a line; printLine without text
        // gives the empty one.
        TextFile out(path, TextFile::Output);
        out.printLine("Version 1.11");
        out.printLine("/logs/a \u00B0.kxl");
        out.printLine();
        out.print("1FTPW14V");
    }
    EXPECT_EQ(readLines(path), (QStringList{"Version 1.11", "/logs/a \u00B0.kxl", "", "1FTPW14V"}));

    QFile raw(dir.filePath("crlf.txt"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The bytes mix all three line ends: CR LF after a, CR alone after b, LF alone after c, then a
    // CR LF that closes an empty line. That gives four lines, not five, since a line end at the
    // very end of the file starts no further line.
    raw.write("a\r\nb\rc\n\r\n");
    raw.close();
    TextFile in(dir.filePath("crlf.txt"), TextFile::Input);
    QStringList got;
    while (!in.eof()) got << in.lineInput();
    EXPECT_EQ(got, (QStringList{"a", "b", "c", ""}));
    // Reading on after eof is an error with its own number, not an empty line, so a loop has to
    // ask eof before each lineInput.
    try {
        in.lineInput();
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vbErrInputPastEnd);
    }
    in.close();
    EXPECT_THROW(in.lineInput(), VbError);  // closed: bad file number
}

TEST(TextFiles, ErrorsAndAtomicReplace) {
    const QDir dir(kxtest::testFolder("text"));
    try {
        TextFile f(dir.filePath("missing"), TextFile::Input);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vbErrFileNotFound);
    }
    EXPECT_THROW(TextFile(dir.filePath("no/dir/x"), TextFile::Output), VbError);

    const QString path = dir.filePath("state");
    // The second write is shorter than the first, so leftovers of the old lines would show. The
    // listing then proves that no temporary file stays beside the target. It also relies on
    // testFolder giving an empty folder, since the test above used the same name and left files in
    // it.
    writeLinesAtomically(path, QList<QByteArray>{"one", "two"});
    writeLinesAtomically(path, QList<QByteArray>{"three"});
    EXPECT_EQ(readLines(path), QStringList{"three"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"state"});

    // Append keeps what is there, and the close is needed before reading so that the added line
    // has reached the file.
    TextFile app(path, TextFile::Append);
    app.printLine("four");
    app.close();
    EXPECT_EQ(readLines(path), (QStringList{"three", "four"}));
}

// A name that leads to anything but a regular file is refused at once (a pipe
// without a writer would hold the open, a device would be read without end);
// a regular file is read no further than the caller asks, and the caller
// learns whether more was there.
TEST(UserFiles, OnlyRegularFilesAreReadAndNoFurtherThanAsked) {
    const QDir dir(kxtest::testFolder("files"));
    const QString file = dir.filePath("trip.kxl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These are 19 bytes, 12 + 2 for the first line and 3 + 2 for the second. The limits
        // further down are counted from this.
        f.write("Version 1.11\r\nVIN\r\n");
    }
    const QString fifo = dir.filePath("pipe.kxl");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.kxl");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString toPipe = dir.filePath("link.kxl");
    ASSERT_TRUE(QFile::link(fifo, toPipe));
    const QString toFile = dir.filePath("alias.kxl");
    ASSERT_TRUE(QFile::link(file, toFile));

    // A refusal names the file as given and says what it leads to.
    const struct {
        QString path;
        int error;       // 0: read
        QString detail;  // of the error
    } cases[] = {
        {file, 0, {}},
        {toFile, 0, {}},
        {dir.filePath("missing.kxl"), vbErrFileNotFound, dir.filePath("missing.kxl") + ": no such file or directory"},
        {fifo, vbErrPathFileAccess, fifo + " is a named pipe, not a file"},
        {toPipe, vbErrPathFileAccess, toPipe + " is a named pipe, not a file"},
        {QStringLiteral("/dev/zero"), vbErrPathFileAccess, "/dev/zero is a device, not a file"},
        {folder, vbErrPathFileAccess, folder + " is a folder"},
    };
    // Each path goes through both readers, which must agree on the error and its wording. For a
    // link the detail names the link as given, not the pipe behind it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const char* how : {"bytes", "lines"}) {
            SCOPED_TRACE(how);
            try {
                if (QLatin1String(how) == QLatin1String("bytes")) {
                    // Starts as true so that the check for false fails if the call leaves it
                    // untouched.
                    bool more = true;
                    EXPECT_EQ(readRegularFile(c.path, 1024, &more), "Version 1.11\r\nVIN\r\n");
                    EXPECT_FALSE(more);
                } else {
                    EXPECT_EQ(readLines(c.path), (QStringList{"Version 1.11", "VIN"}));
                }
                // Reached only when nothing was thrown, so a path that should have been refused
                // fails here.
                EXPECT_EQ(c.error, 0);
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), c.error);
                EXPECT_EQ(e.detail(), c.detail);
            }
        }
    }

    // The limit, exactly at the file's size and below it.
    bool more = true;
    // A limit equal to the size reads everything and reports no more. Telling this from a cut
    // needs knowledge of what follows the limit, not just a full buffer.
    EXPECT_EQ(readRegularFile(file, 19, &more).size(), 19);
    EXPECT_FALSE(more);
    EXPECT_EQ(readRegularFile(file, 10, &more), "Version 1.");
    EXPECT_TRUE(more);
    // With 15 bytes allowed, the first line takes 14 with its line end and one byte is left. The
    // reader treats the limit as the end of the file: it hands out V as a last line and then
    // reports eof.
    TextFile cut(file, TextFile::Input, 15);
    EXPECT_EQ(cut.lineInput(), "Version 1.11");
    EXPECT_FALSE(cut.eof());
    EXPECT_EQ(cut.lineInput(), "V");
    EXPECT_TRUE(cut.eof());
}

// A file is read whole up to the limit whatever its size against the blocks
// it is read in, and more tells whether it held more.
TEST(UserFiles, ReadUpToTheLimitWhateverTheSize) {
    const QString dir = QString::fromStdString(kxtest::testFolder("sizes").string());
    constexpr qint64 kBlock = qint64(1) << 20;
    for (const qint64 size : {qint64(0), qint64(1), kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 7}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The pattern repeats every 23 bytes, which does not divide the block size: 1048576 leaves
        // 6 over, so the second block begins with g where the first begins with a. A block
        // dropped, doubled or swapped therefore changes the content, not only the length.
        for (qint64 i = 0; i < size; ++i) bytes[i] = char('a' + i % 23);
        const QString file = dir + QStringLiteral("/%1.kxl").arg(size);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), size);
        }
        for (const qint64 limit : {size - 1, size, size + 1, 4 * kBlock}) {
            // Only the empty file gets here, where size - 1 is -1.
            if (limit < 0) continue;
            SCOPED_TRACE(QStringLiteral("size %1, limit %2").arg(size).arg(limit).toStdString());
            // Starts as the opposite of the expected answer, so the call has to set it in both
            // directions.
            bool more = limit >= size;
            const QByteArray read = readRegularFile(file, limit, &more);
            EXPECT_EQ(read.size(), std::min(size, limit));
            // Compared as a plain truth value, so a failure does not print megabytes of content.
            EXPECT_TRUE(read == bytes.left(limit));
            EXPECT_EQ(more, limit < size);
        }
    }
}

// Reads with QFile alone, independent of the functions under test. A file that cannot be opened
// looks like an empty one, so compare the result only with content that is not empty.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An output is a regular file or a new one, whatever way it is written: a
// pipe (read by a program or not), a folder, a device or a link loop is
// refused with its name and the reason, never waited on, emptied or written.
TEST(UserFiles, OutputsAreRegularFilesOrNewOnes) {
    const QDir dir(kxtest::testFolder("outputs"));
    const QString fifo = dir.filePath("out.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("null.csv");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const QString loop = dir.filePath("loop.csv");
    // The link names itself, so following it never ends at a file and the system gives up with the
    // error expected below.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString missing = dir.filePath("none/out.csv");
    struct stat nullBefore {};
    ASSERT_EQ(::stat("/dev/null", &nullBefore), 0);

    const struct {
        const char* what;
        QString path;
        bool piped;
        QString detail;
    } refused[] = {
        {"pipe", fifo, false, fifo + " is a named pipe, not a file"},
        {"pipe read", fifo, true, fifo + " is a named pipe, not a file"},
        {"folder", dir.path(), false, dir.path() + " is a folder"},
        {"device", device, false, device + " is a device, not a file"},
        {"link loop", loop, false, loop + ": too many levels of symbolic links"},
    };
    // Three ways to reach an output: the check alone, opening in place, and writing whole. Each
    // must refuse with the same number and detail, so all of them run against every row.
    const struct {
        const char* how;
        std::function<void(const QString&)> write;
    } ways[] = {
        {"checked", [](const QString& p) { checkOutputFile(p); }},
        {"opened", [](const QString& p) { openForWriting(p, QIODevice::WriteOnly | QIODevice::Truncate); }},
        {"whole", [](const QString& p) { writeFileWhole(p, "abc"); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        for (const auto& w : ways) {
            SCOPED_TRACE(w.how);
            // A pipe without a reader would hold a blocking open for writing, while one with a
            // reader would let it succeed and take the data. Both cases are tried. O_NONBLOCK lets
            // this end open at once although no writer exists.
            const int reader = c.piped ? ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK) : -1;
            try {
                w.write(c.path);
                ADD_FAILURE() << "written";
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), vbErrPathFileAccess);
                EXPECT_EQ(e.detail(), c.detail);
            }
            if (reader >= 0) {
                char byte = 0;
                // Zero means end of file: no byte is waiting and no writer still holds the pipe.
                // With a writer left open, a non-blocking read would give -1 instead.
                EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
                ::close(reader);
            }
        }
    }
    struct stat nullAfter {};
    ASSERT_EQ(::stat("/dev/null", &nullAfter), 0);
    // Writing whole puts a new file in place of the old name, which could swap the device for a
    // plain file. The type and the inode show that /dev/null is still the same node.
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_ino, nullBefore.st_ino);
    // A folder that is not there: said when the file is made.
    EXPECT_NO_THROW(checkOutputFile(missing));
    try {
        writeFileWhole(missing, "abc");
        ADD_FAILURE() << "written";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vbErrPathFileAccess);
        EXPECT_EQ(e.detail(), missing + ": no such file or directory");
    }
    // Only the test's own files were made, and no temporary one is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"loop.csv", "null.csv", "out.csv"}));

    // A file is created, emptied or added to as asked.
    const QString file = dir.filePath("log.kxl");
    // The first pass creates the file, the second empties it and the third adds to it, so xy
    // written three times ends as xyxy. Each file is closed as its pointer goes out of scope,
    // before the next pass opens it.
    for (const auto mode : {QIODevice::Truncate, QIODevice::Truncate, QIODevice::Append}) {
        std::unique_ptr<QFile> out = openForWriting(file, QIODevice::WriteOnly | mode);
        ASSERT_NE(out, nullptr);
        out->write("xy");
    }
    EXPECT_EQ(readRegularFile(file, 100), "xyxy");
}

// A file written whole is put in place only once it is whole: dropped before,
// the file of that name stays as it was and nothing else is left. A link
// keeps leading to the file it named (made when it led to no file yet), and
// an existing file keeps its permissions.
TEST(UserFiles, AFileWrittenWholeIsPutInPlaceOnlyWhenDone) {
    const QDir dir(kxtest::testFolder("outputs"));
    const QString file = dir.filePath("trip.csv");
    writeFileWhole(file, "old");
    // An unusual mode is set so that a replacement made with default permissions would be noticed
    // at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    {
        // Destroyed without commit, so the half-written content is dropped and the old file stays.
        NewFile out(file);
        out.write("half");
    }
    EXPECT_EQ(contentOf(file), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"trip.csv"});

    const QString link = dir.filePath("link.csv");
    ASSERT_TRUE(QFile::link(file, link));
    const QString later = dir.filePath("later.csv");
    const QString dangling = dir.filePath("dangling.csv");
    ASSERT_TRUE(QFile::link(later, dangling));
    // The first two passes both end in trip.csv, and the third creates later.csv through its link.
    // The name is written as part of the content, so a pass that changed nothing would show the
    // text of the one before.
    for (const auto& [name, leadsTo] : {std::pair{file, file}, std::pair{link, file}, std::pair{dangling, later}}) {
        SCOPED_TRACE(name.toStdString());
        NewFile out(name);
        out.write("new ");
        out.write(name.toUtf8());
        out.commit();
        EXPECT_EQ(contentOf(leadsTo), "new " + name.toUtf8());
        // Putting the new file over the link itself would turn the link into a plain file. It must
        // be the target that is replaced.
        EXPECT_EQ(QFileInfo(name).isSymLink(), name != file);
    }
    // By now the file has been replaced twice, once by its own name and once through the link. The
    // mask leaves only the permission bits to compare.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Two names are the same file when they lead to one device and inode: a hard
// link and a symbolic link are the file they name; a copy is not.
TEST(UserFiles, SameFileWhateverTheName) {
    const QDir dir(kxtest::testFolder("files"));
    const QString file = dir.filePath("trip.kxl");
    writeFileWhole(file, "log");
    const QString hard = dir.filePath("same.csv");
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
    const QString soft = dir.filePath("alias.csv");
    ASSERT_TRUE(QFile::link(file, soft));
    const QString copy = dir.filePath("copy.csv");
    ASSERT_TRUE(QFile::copy(file, copy));
    EXPECT_TRUE(sameFile(hard, file));
    EXPECT_TRUE(sameFile(soft, file));
    // The text of the path differs but the file is one, so comparing strings would not do.
    EXPECT_TRUE(sameFile(dir.filePath("./trip.kxl"), file));
    EXPECT_FALSE(sameFile(copy, file));
    // A name that leads to no file is the same as none, and asking raises no error.
    EXPECT_FALSE(sameFile(dir.filePath("missing.csv"), file));
}

// A name is bytes: held in a QString, any name comes back as the same
// bytes, a UTF-8 name is its text, and a file whose name is not UTF-8 is
// opened, read and found by it.
TEST(UserFiles, ANameIsItsBytesWhetherOrNotItIsUtf8) {
    // Some literals are split before the letter b because b is a hex digit and would otherwise be
    // taken into the escape ahead of it.
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ascii", "trip.kxl", true},
        {"accented", "caf\xC3\xA9.kxc", true},
        {"beyond the first plane", "\xF0\x9F\x9A\x97.kxc", true},
        {"a Latin-1 byte", "caf\xE9.kxc", false},
        {"0xFF and a lone continuation byte", "\xFF\x80.kxc", false},
        {"a sequence cut short", "a\xE2\x82.kxc", false},
        {"a sequence cut at the end", "a\xF0\x9F\x9A", false},
        {"an overlong slash", "a\xC0\xAF" "b", false},
        {"an encoded surrogate", "a\xED\xA0\x80" "b", false},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80" "b", false},
        {"the bytes an escape would be in UTF-8", "a\xED\xB3\xA9" "b", false},
        {"a valid character after an invalid byte", "\xE9\xC3\xA9", false},
    };
    const QDir dir(kxtest::testFolder("names"));
    const QByteArray folder = QFile::encodeName(dir.path()) + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = fileNameFromBytes(c.bytes);
        EXPECT_EQ(fileNameBytes(name), c.bytes);
        // For bytes that are not UTF-8 the plain conversion puts in replacement characters, from
        // which the bytes cannot be regained. The name must therefore differ from it.
        if (c.utf8) EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        else EXPECT_NE(name, QString::fromUtf8(c.bytes));

        const QByteArray path = folder + c.bytes;
        // Made with the system call so that the name on disk is exactly these bytes, without
        // passing through the conversion under test. O_EXCL makes sure that the file is new.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "Version 1.11\r\n", 14), 14);
        ::close(fd);
        const QString held = fileNameFromBytes(path);
        EXPECT_TRUE(isRegularFile(held));
        EXPECT_EQ(readRegularFile(held, 100), "Version 1.11\r\n");
        TextFile lines(held, TextFile::Input);
        EXPECT_EQ(lines.lineInput(), "Version 1.11");
        // Removed by its raw bytes as well; that the held name then finds nothing shows that both
        // led to the same file.
        EXPECT_EQ(::unlink(path.constData()), 0);
        EXPECT_FALSE(isRegularFile(held));
    }
    EXPECT_FALSE(isRegularFile(dir.path()));
    EXPECT_FALSE(isRegularFile(QString()));

    // Lines that are names are written and read as their bytes.
    const QString list = dir.filePath("names.txt");
    // The lines are bytes that are not UTF-8, so they are read back with lineInputBytes, which
    // strips the CR LF but converts nothing.
    writeLinesAtomically(list, QList<QByteArray>{"caf\xE9", "\xFF"}, "\r\n");
    TextFile read(list, TextFile::Input);
    EXPECT_EQ(read.lineInputBytes(), QByteArray("caf\xE9"));
    EXPECT_EQ(read.lineInputBytes(), QByteArray("\xFF"));
    EXPECT_TRUE(read.eof());
}

TEST(Help, ContextAnchorsInTheHtmlPageThatStandsForTheHelpFile) {
    // The ending .hlp becomes .html and the context number becomes the anchor, 40 giving ctx40. A
    // name that is already .html is kept, and context 0 adds no anchor.
    EXPECT_EQ(helpUrl("/opt/k/Korvexa.hlp", 40).toString(), "file:///opt/k/Korvexa.html#ctx40");
    EXPECT_EQ(helpUrl("/opt/k/help/index.html", 0).toString(), "file:///opt/k/help/index.html");
    const QDir dir(kxtest::testFolder("help"));
    QFile page(dir.filePath("Korvexa.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a name=\"ctx10\"></a><h1>Program Help</h1></body></html>");
    page.close();
    HelpWindow w;
    // Centred on the screen, not at its corner over the main window's menus.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Two pixels of slack, both axes together, allow for centres that fall between pixels when a
    // width or height is even.
    EXPECT_LE((w.geometry().center() - screen.center()).manhattanLength(), 2);
    w.showTopic(dir.filePath("Korvexa.hlp"), 10);
    EXPECT_EQ(w.currentUrl().fragment(), "ctx10");
    EXPECT_TRUE(w.browser()->toPlainText().contains("Program Help"));
    // A missing page is told in the window itself and nothing is thrown, so the caller needs no
    // handler.
    w.showTopic(dir.filePath("missing.hlp"), 10);
    EXPECT_TRUE(w.browser()->toPlainText().contains("not found"));
}
