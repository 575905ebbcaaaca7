// conserva_modulos.cpp -- linked into the sanitizer build's executables only. The library
// loads its sound driver as a module and unloads it at exit, and ALSA's own plugins go the
// same way: LeakSanitizer then sees what they keep (ALSA's cached configuration) as a leak
// from an unknown module, which no suppression can name. With the modules kept loaded to
// the end of the run, what they hold stays reachable and a real leak of the game's still
// shows with its stack.
extern "C" int dlclose(void *)
{
    return 0;
}
