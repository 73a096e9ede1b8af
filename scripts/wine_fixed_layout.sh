# Sourced first by every script that starts Wine; runs the script again with
# the address layout fixed (setarch -R) for it and everything it starts.
#
# Wine maps the Windows shared user data at a fixed address as a program
# starts. With the layout randomized, another mapping lands there now and
# then (about one start in two thousand, measured) and the start fails with
# status 1, "failed to map the shared user data: c0000018" on Wine's error
# channel and nothing from the program, so a test would fail with no fault
# of the program. With the layout fixed, every start maps it alike.
# The personality is inherited by every process started from here, as
# another user too.
if ! (((0x$(cat /proc/self/personality)) & 0x0040000)); then
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi
