/* Fake kernel: the kernel version the driver is built for. The test build
 * sets FAKE_LINUX_VERSION_CODE to build the driver in each of its forms. */
#ifndef FAKE_LINUX_VERSION_H
#define FAKE_LINUX_VERSION_H

#define KERNEL_VERSION(a, b, c) (((a) << 16) + ((b) << 8) + ((c) > 255 ? 255 : (c)))

#ifndef FAKE_LINUX_VERSION_CODE
#define FAKE_LINUX_VERSION_CODE KERNEL_VERSION(2, 6, 37)
#endif
#define LINUX_VERSION_CODE FAKE_LINUX_VERSION_CODE

#endif
