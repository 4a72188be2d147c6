// The dump writer that a crashing program starts beside itself:
//   VelRecorderDumper PROGRAM PID TID ADDRESS
// It attaches to every thread of PID, writes each thread's stack with symbol names to a report
// in the log folder and detaches, leaving the crashed process to die of its signal.
#include "LogFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The context that libdwfl carries as a plain pointer from writeStacks() through onThread() to
// onFrame(). It owns neither the stream nor the session; both belong to the caller and outlive the
// dwfl_getthreads() call that uses them.
struct Report
{
    QTextStream *out = nullptr;
    Dwfl *dwfl = nullptr;
    pid_t crashedTid = 0;
    // Number of the next frame to print. onThread() sets it back to 0 for each thread, and a value
    // still at 0 after the walk means that no frame was printed.
    int frame = 0;
};

// Readable form of a symbol name: "_Z3foov" becomes "foo()", while a plain C name such as "main"
// fails to demangle and is returned unchanged.
QString demangled(const char *name)
{
    if (!name)
        return QStringLiteral("??");
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the deleter has to be free, not delete.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

int onFrame(Dwfl_Frame *state, void *arg)
{
    auto *report = static_cast<Report *>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!dwfl_frame_pc(state, &pc, &activation))
        return DWARF_CB_ABORT;
    // A return address points after the call; look the call itself up.
    const Dwarf_Addr lookup = activation ? pc : pc - 1;
    // For a 5-byte call at 0x1000 the return address is 0x1005, which may already belong to the
    // next line or function; 0x1004 still lies inside the call.
    Dwfl_Module *module = dwfl_addrmodule(report->dwfl, lookup);
    QString symbol = QStringLiteral("??");
    QString moduleName;
    QString source;
    if (module) {
        GElf_Off offset = 0;
        GElf_Sym sym;
        const char *name = dwfl_module_addrinfo(module, lookup, &offset, &sym, nullptr, nullptr, nullptr);
        // The offset is counted from the lookup address, so for a caller's frame it is one less
        // than the printed pc would give.
        if (name)
            symbol = demangled(name) + QStringLiteral("+0x%1").arg(offset, 0, 16);
        const char *mainFile = nullptr;
        moduleName = QString::fromUtf8(dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        &mainFile, nullptr));
        // Needs line tables; without them the source part stays empty and the symbol and module
        // are printed alone.
        if (Dwfl_Line *line = dwfl_module_getsrc(module, lookup)) {
            int lineNumber = 0;
            if (const char *file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr))
                source = QStringLiteral(" at %1:%2").arg(QString::fromUtf8(file)).arg(lineNumber);
        }
    }
    *report->out << QStringLiteral("#%1  0x%2 %3 (%4)%5\n")
                        .arg(report->frame++, -2)
                        .arg(pc, 16, 16, QLatin1Char('0'))
                        .arg(symbol, moduleName, source);
    return DWARF_CB_OK;
}

// Returns DWARF_CB_OK even when the walk failed, so one unreadable thread does not keep the others
// out of the report.
int onThread(Dwfl_Thread *thread, void *arg)
{
    auto *report = static_cast<Report *>(arg);
    const pid_t tid = dwfl_thread_tid(thread);
    *report->out << QStringLiteral("\nThread %1%2:\n").arg(tid).arg(tid == report->crashedTid ? QStringLiteral(" (crashed)")
                                                                                              : QString());
    report->frame = 0;
    // A walk may also fail after some frames, at the outer end of a stack; those frames stay and
    // the error is left out.
    if (dwfl_thread_getframes(thread, onFrame, report) != 0 && report->frame == 0)
        *report->out << QStringLiteral("  (no stack: %1)\n").arg(QString::fromUtf8(dwfl_errmsg(-1)));
    return DWARF_CB_OK;
}

// Every thread's stack of pid into out; false with the reason written when pid cannot be read.
bool writeStacks(pid_t pid, pid_t crashedTid, QTextStream &out)
{
    static char *debuginfoPath = nullptr;
    // libdwfl keeps pointers to this table and to the path variable, hence static. The null path
    // selects its default search for debug files.
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             &debuginfoPath};
    std::unique_ptr<Dwfl, decltype(&dwfl_end)> dwfl(dwfl_begin(&callbacks), &dwfl_end);
    if (!dwfl) {
        out << "cannot read the process: " << dwfl_errmsg(-1) << "\n";
        return false;
    }
    // The order matters: the modules are read from the process's memory map, the list is closed,
    // and only then can the threads be attached for unwinding. The final false says they are not
    // yet stopped by ptrace, so libdwfl stops them itself.
    if (dwfl_linux_proc_report(dwfl.get(), pid) != 0 || dwfl_report_end(dwfl.get(), nullptr, nullptr) != 0
        || dwfl_linux_proc_attach(dwfl.get(), pid, false) != 0) {
        out << "cannot attach to process " << pid << ": " << dwfl_errmsg(-1) << "\n";
        return false;
    }
    Report report{&out, dwfl.get(), crashedTid, 0};
    dwfl_getthreads(dwfl.get(), onThread, &report);
    return true;
}

} // namespace

// Exits with 2 for bad arguments, 1 when the report cannot be opened or the process cannot be
// read, and 0 otherwise.
int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PROGRAM PID TID ADDRESS\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    bool pidOk = false;
    bool tidOk = false;
    const pid_t pid = pid_t(QByteArray(argv[2]).toLong(&pidOk));
    // Used only for the heading and the "(crashed)" mark; the threads themselves are found through
    // the pid.
    const pid_t tid = pid_t(QByteArray(argv[3]).toLong(&tidOk));
    if (!pidOk || !tidOk || pid <= 0) {
        std::fprintf(stderr, "VelRecorderDumper: bad process or thread id\n");
        return 2;
    }
    const QString address = QString::fromLatin1(argv[4]);

    const QString folder = LogFiles::logFolder();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    // The pid keeps two processes that crash in the same second from sharing a file.
    const QString path = QStringLiteral("%1/crash_%2_%3.txt")
                             .arg(folder, now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")))
                             .arg(pid);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "VelRecorderDumper: cannot write %s\n", qPrintable(path));
        return 1;
    }
    QTextStream out(&file);
    out << "Crash of " << program << "\n"
        << "process " << pid << ", thread " << tid << ", address " << address << "\n"
        << "at " << now.toString(Qt::ISODateWithMs) << "\n";
    // The heading is already in the stream, so a failed attach still leaves a report that names
    // the crash and gives the reason.
    const bool ok = writeStacks(pid, tid, out);
    out.flush();
    std::printf("%s\n", qPrintable(path));
    return ok ? 0 : 1;
}
