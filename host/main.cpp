// The process entry of the corvid program.
#include "app/AppDelegate.h"
#include "host/AppController.h"

// The game's application object, one for the whole process: built before
// main runs, it registers itself as Application::getInstance, which is how
// the controller reaches it; destroyed at exit.
static cc::AppDelegate s_sharedApplication;

int main(int argc, char* argv[])
{
    return cc::AppController::main(argc, argv);
}
