<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation>Ouvrir ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation>Voulez-vous télécharger %1 depuis %2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation>Voulez-vous inviter %1 avec ce message :&lt;br&gt;%2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation>Voulez-vous inviter %1 ?</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>french</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>fr</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation>Traduit par %1</translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation>Saisissez votre nom d&apos;utilisateur et votre mot de passe</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Nom d&apos;utilisateur&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Mot de passe&lt;/span&gt;</translation>
    </message>
</context>
</TS>
