# A contactless card lying on the virtual reader (vpcd): the card emulator
# of vsmartcard (vicc's VirtualICC) with a card that answers the reader's
# GET DATA for its UID, as contactless readers do under PC/SC.
#
#   uid_card.py UID_HEX PORT
import sys

from virtualsmartcard.VirtualSmartcard import SmartcardOS, VirtualICC


class UidCard(SmartcardOS):
    def __init__(self, uid):
        self.uid = uid

    def getATR(self):
        # The ATR a PC/SC reader builds for a MIFARE Classic 1K card.
        return bytes.fromhex("3B8F8001804F0CA000000306030001000000006A")

    def execute(self, msg):
        if msg[:4] == b"\xff\xca\x00\x00":
            return self.uid + b"\x90\x00"
        return b"\x6d\x00"


icc = VirtualICC(None, "iso7816", "localhost", int(sys.argv[2]))
icc.os = UidCard(bytes.fromhex(sys.argv[1]))
print("card ready", flush=True)
icc.run()
