#pragma once
// The readers under fuzzing take a path: each input is written to one temporary file per
// extension, removed when the fuzzer ends. Message boxes are answered silently with their default.
#include "msgbox.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

inline QString FuzzFile(const uint8_t* data, size_t size, const char* extension) {
    static std::map<std::string, std::string> paths;
    std::string& path = paths[extension];
    if (path.empty()) {
        path = "/tmp/jinglox-fuzz-" + std::to_string(getpid()) + extension;
        SetMsgBoxHandler([](const QString&, int, const QString&) { return int(vbOK); });
        if (paths.size() == 1)
            std::atexit([] {
                for (const auto& p : paths)
                    std::remove(p.second.c_str());
            });
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return QString::fromStdString(path);
}

// Aborts (a finding for the fuzzer) when a property does not hold.
inline void FuzzCheck(bool holds) {
    if (!holds)
        std::abort();
}
