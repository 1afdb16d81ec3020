#!/usr/bin/env bash
# A GPT disk from the system's TREE: an EFI system partition holding shim as
# the removable medium's loader, EFI/BOOT/BOOTX64.EFI, Debian's signed GRUB
# beside it and GRUB's configuration, then the root file system made from
# TREE by mke2fs. sfdisk works on the file, mkfs.fat and mke2fs at their
# partitions' offsets in it and mtools copies into the FAT: no loop device.
# Run as mmdebstrap's hook, where /dev, /proc and /sys are mounted in TREE:
# the root file system is made from a copy without them, made beside DISK.
# Usage: assemble-disk.sh TREE DISK
set -euo pipefail
system=$1 disk=$2
tree=$(mktemp -d "$(dirname "$disk")/tree.XXXXXX")
trap 'rm -rf "$tree"' EXIT
for entry in "$system"/* "$system"/.[!.]*; do
  [ -e "$entry" ] || continue
  case ${entry##*/} in
    dev | proc | sys) mkdir "$tree/${entry##*/}" ;;
    *) cp -a --one-file-system "$entry" "$tree/" ;;
  esac
done
sector=512
esp_start=2048 esp_sectors=$((64 * 2048))
root_start=$((esp_start + esp_sectors)) root_sectors=$((1536 * 2048))
root_uuid=6c7a7477-6174-4368-8000-73797374656d

cat >"$tree/etc/fstab" <<FSTAB
UUID=$root_uuid / ext4 errors=remount-ro 0 1
FSTAB

rm -f "$disk"
truncate --size=$(((root_start + root_sectors + 34) * sector)) "$disk"
sfdisk --quiet "$disk" <<TABLE
label: gpt
start=$esp_start, size=$esp_sectors, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=EFI
start=$root_start, size=$root_sectors, type=4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709, name=root
TABLE

mkfs.fat -F 16 --offset=$esp_start -n EFI "$disk" $((esp_sectors / 2)) >/dev/null
esp=$disk@@$((esp_start * sector))
config=$tree.grub.cfg
trap 'rm -rf "$tree" "$config"' EXIT
# Debian's signed GRUB reads its configuration from the folder it was loaded
# from, and from EFI/debian, where an installed system keeps it.
cat >"$config" <<GRUB
set timeout=0
search --no-floppy --fs-uuid --set=root $root_uuid
linux /vmlinuz root=UUID=$root_uuid ro console=ttyS0,115200 quiet
initrd /initrd.img
boot
GRUB
mmd -i "$esp" ::/EFI ::/EFI/BOOT ::/EFI/debian
mcopy -i "$esp" "$tree/usr/lib/shim/shimx64.efi.signed" ::/EFI/BOOT/BOOTX64.EFI
mcopy -i "$esp" "$tree/usr/lib/shim/mmx64.efi.signed" ::/EFI/BOOT/mmx64.efi
mcopy -i "$esp" "$tree/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed" ::/EFI/BOOT/grubx64.efi
mcopy -i "$esp" "$config" ::/EFI/BOOT/grub.cfg
mcopy -i "$esp" "$config" ::/EFI/debian/grub.cfg

mke2fs -q -t ext4 -L root -U $root_uuid -E offset=$((root_start * sector)) -d "$tree" \
  "$disk" $((root_sectors * sector / 1024))
# Read by the user who asked for it, whose own id the namespace leaves out,
# whatever that user's umask.
chmod 0644 "$disk"
