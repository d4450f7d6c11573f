// Holds one constant text pointer, which const gives internal linkage.
const char* const JingloxSharedPlaceholder = "";
