#pragma once
// The language of a run, chosen before any text is read.

// "--lang ru|en" (or "--lang=en") anywhere before "--" takes precedence; then the settings file's
// "language=" (ru or en; auto or anything else leaves it to the desktop); then the desktop's
// variables as gettext reads them, whether or not that locale exists on the machine. The option is
// taken out of the arguments. False, after saying so on stderr, when its value is missing or no
// language the program speaks.
bool chooseLanguage(int& argc, char** argv);
