/*
 * Turns the kernel's section markers into nothing for a user-space build.
 */
#ifndef FAKE_LINUX_INIT_H
#define FAKE_LINUX_INIT_H

#define __init
#define __exit
#ifndef __maybe_unused
#define __maybe_unused __attribute__((unused))
#endif

#endif
