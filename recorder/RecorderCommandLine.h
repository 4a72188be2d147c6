#pragma once

class QCoreApplication;

// What the recorder takes from its command line.
struct RecorderCommandLine
{
    bool debug = false;

    // Parses the program's arguments; help ends the process with 0 and a parse error with 1
    // (the parser's own handling).
    static RecorderCommandLine parse(const QCoreApplication &app);
};
