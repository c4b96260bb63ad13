#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::test {

// Gives the process a throw-away HOME (and XDG folders inside it) before Qt starts.
// Call first thing in main; the folder is removed at exit unless KELVO_KEEP_TEST_HOME is set.
void prepareTestProcess();

// The temporary home folder of this test process.
QString testHome();

// A fresh folder inside the test home, for one test's own files.
QString makeTempDir(const QString &prefix = QStringLiteral("tmp"));

// Writes an executable script (a "#!/bin/sh" line is added when missing) and returns its path.
QString writeScript(const QString &path, const QString &body);

// Writes a text file, creating folders on the way.
void writeFile(const QString &path, const QByteArray &contents);
QByteArray readFile(const QString &path);

// True when the process is gone, or is a zombie left for a parent that is not this process
// (a descendant whose own parent died first).
bool processGone(qint64 pid);

// Every path under the folder, relative to it and sorted, links not followed.
QStringList fileTree(const QString &root);

// Where the sources' fixtures live.
QString fixturePath(const QString &relative);

} // namespace kelvo::test
