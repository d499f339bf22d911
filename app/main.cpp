// Entry point of the professions game.
#include "app/application.h"

int main(int argc, char** argv) {
    return Professions::RunApplication(argc, argv);
}
