#pragma once
// Runs the host programs as a user does, with a registry file of the test's own (VYNMAPX_REGISTRY)
// in a temporary folder, offscreen.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

namespace hosttest {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class HostProcess {
public:
    HostProcess() {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("VYNMAPX_REGISTRY", dir_.filePath("registry"));
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.remove("DISPLAY");
        env_.remove("WAYLAND_DISPLAY");
    }
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

    Outcome Exec(const char* program, const QStringList& args, const std::string& input = {}) const {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(program, args);
        Outcome r;
        if (!p.waitForStarted(10000)) return r;
        if (!input.empty()) p.write(input.data(), qint64(input.size()));
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    Outcome Register(const char* library, bool remove = false) const {
        QStringList args;
        if (remove) args << "-u";
        return Exec(VYNREGSVR_EXE, args << library);
    }
    // Runs a script from a file of that name in the test's folder.
    Outcome Script(const std::string& text, const char* progId, const char* name = "t.vms") const {
        std::ofstream(Path(name)) << text;
        return Exec(VYNHOST_EXE, {"--progid", progId, "--script", QString::fromStdString(Path(name))});
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

// Only the result lines, without the events and boxes of painting and sizing.
inline std::string Results(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("event ", 0) != 0) kept += line + "\n";
    return kept;
}

}  // namespace hosttest
