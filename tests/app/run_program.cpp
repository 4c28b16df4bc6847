#include "app/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& script) {
    char script_path[] = "/tmp/ripla-script-XXXXXX";
    char error_path[] = "/tmp/ripla-stderr-XXXXXX";
    const int script_fd = mkstemp(script_path);
    const int error_fd = mkstemp(error_path);
    if (write(script_fd, script.data(), script.size()) < 0) std::perror("write");
    close(script_fd);

    // The caller's settings come first so they win over the headless defaults.
    std::vector<std::string> environment = env;
    auto has = [&](const char* name) {
        for (const std::string& entry : env)
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    if (!has("RIPLA_PLATFORM=")) environment.push_back("RIPLA_PLATFORM=headless");
    if (!has("RIPLA_FRAME_MS=")) environment.push_back("RIPLA_FRAME_MS=20");
    if (!script.empty()) environment.push_back(std::string("RIPLA_SCRIPT=") + script_path);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("RIPLA_", 0) != 0) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argument_strings = {path};
    argument_strings.insert(argument_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argument_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, error_fd, 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ProgramRun run{-1, ""};
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(error_fd);

    if (FILE* f = std::fopen(error_path, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) run.error.append(buffer, n);
        std::fclose(f);
    }
    std::remove(script_path);
    std::remove(error_path);
    return run;
}
