'''A stand-in for udisks2: one optical drive with a disc whose file system is
mounted, as a desktop leaves a book CD, beside a fixed disk. A dbusmock
template (python3-dbusmock has none for udisks2) with only the objects and
methods the player uses.

Parameters: "device" (default "/dev/sr0"), "refuse": "" (nothing), "unmount"
(the file system is busy) or "eject" (the drive refuses). Eject fails while a
file system of the disc is still mounted, as the drive itself does. A disc
that was ejected shows MediaAvailable false on its drive.
'''

import dbus

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'
DISC_DRIVE = MAIN_OBJ + '/drives/Stand_In_Disc'
DISC_BLOCK = MAIN_OBJ + '/block_devices/sr0'
DISK_DRIVE = MAIN_OBJ + '/drives/Stand_In_Disk'
DISK_BLOCK = MAIN_OBJ + '/block_devices/sda1'

BUSY = 'raise dbus.exceptions.DBusException("Target is busy", name="org.freedesktop.UDisks2.Error.DeviceBusy")'


def path_bytes(text):
    return dbus.ByteArray(text.encode() + b'\0')


def load(mock, parameters):
    device = parameters.get('device', '/dev/sr0')
    refuse = parameters.get('refuse', '')

    eject = ('if objects[%r].props[%r]["MountPoints"] or %r == "eject":\n'
             '    raise dbus.exceptions.DBusException("Device or resource busy",'
             ' name="org.freedesktop.UDisks2.Error.Failed")\n'
             'self.props[%r]["MediaAvailable"] = False\n' % (DISC_BLOCK, FILESYSTEM, refuse, DRIVE))
    unmount = 'self.props[%r]["MountPoints"] = dbus.Array([], signature="ay")' % FILESYSTEM

    for drive in (DISC_DRIVE, DISK_DRIVE):
        mock.AddObject(drive, DRIVE,
                       {'Ejectable': drive == DISC_DRIVE, 'MediaRemovable': drive == DISC_DRIVE,
                        'MediaAvailable': True, 'Optical': drive == DISC_DRIVE},
                       [('Eject', 'a{sv}', '', eject if drive == DISC_DRIVE else BUSY)])

    from dbusmock.mockobject import objects  # pylint: disable=import-outside-toplevel
    for path, dev, drive, point, links, code in (
            (DISC_BLOCK, device, DISC_DRIVE, '/media/reader/BOOK_CD', ['/dev/cdrom'],
             BUSY if refuse == 'unmount' else unmount),
            (DISK_BLOCK, '/dev/sda1', DISK_DRIVE, '/', [], BUSY)):
        mock.AddObject(path, BLOCK,
                       {'Device': path_bytes(dev), 'PreferredDevice': path_bytes(dev),
                        'Symlinks': dbus.Array([path_bytes(link) for link in links], signature='ay'),
                        'Drive': dbus.ObjectPath(drive)},
                       [])
        objects[path].AddProperties(FILESYSTEM, {'MountPoints': dbus.Array([path_bytes(point)], signature='ay')})
        objects[path].AddMethods(FILESYSTEM, [('Unmount', 'a{sv}', '', code)])
