// orv-servicectl: the service's companion command.
#include "ServiceControl.h"

#include <csignal>
#include <iostream>

int main(int argc, char **argv)
{
    // Ignored, so a write to a closed socket or pipe fails instead of ending the command.
    std::signal(SIGPIPE, SIG_IGN);
    // The arguments after the program name; run's result is the exit status.
    return ServiceControl::run(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
