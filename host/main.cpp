// The process entry of the corvid program.
#include "app/AppDelegate.h"
#include "host/AppController.h"
#include "host/HostOptions.h"
#include "linux/PlatformScript.h"

#include <cstdio>

// The game's application object, one for the whole process: built before
// main runs, it registers itself as Application::getInstance, which is how
// the controller reaches it; destroyed at exit.
static cc::AppDelegate s_sharedApplication;

int main(int argc, char* argv[])
{
    // The platform script sets the phone-service stand-ins before anything
    // of the game runs; the controller reports bad options itself.
    cc::HostOptions options;
    std::string error;
    if (cc::HostOptions::parse(argc, argv, options, error) && !options.help && !options.platformScript.empty() &&
        !cc::PlatformScript::applyFile(options.platformScript, error)) {
        fprintf(stderr, "corvid: --platform-script: %s\n", error.c_str());
        return 2;
    }
    return cc::AppController::main(argc, argv);
}
